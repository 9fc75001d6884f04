#pragma once
// The default lens-dirt images: smudges and dust scattered over the frame
// as light on black, and the same dirt seen out of focus, blurred by a
// round bokeh with a slight colour fringe towards the corners.
#include "Image.h"

Image makeLensDirt(int width, int height);
Image makeDefocusedLensDirt(const Image& dirt);
