#include "jobs/named_lock.h"
