#include "player/actions/VideoAction.h"
