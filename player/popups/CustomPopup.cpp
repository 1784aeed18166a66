#include "player/popups/CustomPopup.h"
