#include "converter/ConverterInfo.h"
