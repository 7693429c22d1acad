/*
 * Dialog template ids for the plain and adjustment test pages.
 */
#pragma once
#define IDD_TEST_PAGE 100
#define IDD_TEST_PAGE_ADJUST 101
