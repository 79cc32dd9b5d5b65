#include "cloud/Mcm.h"
#include "Proxy.h"
#include "platform/Log.h"
#include <vector>
#include "third_party.h"
