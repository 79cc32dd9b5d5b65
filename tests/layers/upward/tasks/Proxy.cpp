#include "online/Thing.h"
