#include "platform/Scene.h"
#include "platform/Log.h"
