#include "tests/e2e/lumora_on_x.h"
