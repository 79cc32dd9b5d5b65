#pragma once
#include "tasks/Queue.h"
