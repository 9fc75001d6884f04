// The fuzz build compiles the image decoder and encoder from their headers,
// so that they carry the same instrumentation as the code that calls them.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
