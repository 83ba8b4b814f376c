#pragma once
#include "core/InstCustom.h"
