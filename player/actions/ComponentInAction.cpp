#include "player/actions/ComponentInAction.h"
