// Panels whose windows are not drawn yet. Each line goes when its panel is built.
#include "app/Panels.h"

