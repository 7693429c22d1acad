#pragma once
#define IDD_TEST_PAGE 100
