/*
 * Lists the display names in enumeration order, so a value from 0 to 5 indexes its own name.
 */
#include "parameters/OverridableTextures.h"

std::vector<std::string> enumerationNames(OverridableTextures)
{
    return {"Background", "Camera", "Flare", "Flaremap", "Lens Dirt Generator", "Lens Dirt Defocus"};
}
