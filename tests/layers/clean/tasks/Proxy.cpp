#include "cloud/Mcm.h"
#include "Proxy.h"
#include "platform/core/Log.h"
#include <vector>
#include "third_party.h"
