#include "platform/Scene.h"
#include "platform/core/Log.h"
