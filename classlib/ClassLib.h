#pragma once
// The class library in one include.
#include "AfxCore.h"
#include "CByteArray.h"
#include "CPtrList.h"
#include "CString.h"
