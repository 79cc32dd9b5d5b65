#pragma once
#include "cloud/Mcm.h"
