#pragma once
// The dialogs behind the save icon of texture views and the override boxes.
// Both run inside the interface frame in which they are opened.

#include "interface/FileDialogModel.h"

#include <memory>
#include <vector>

class TextureVK;

// "LDR Image File" (png, jpg, jpeg, bmp), then "HDR Image File" (hdr).
const std::vector<FileFilter>& imageFileFilters();

// Writes the texture at its own size to the chosen file, in the format of
// its extension; starts in the texture's folder with its file name. True
// when a path was chosen (a failed write is reported by the writer).
bool saveImageDialog(TextureVK& texture);

// Replaces the texture held by `texture` with the chosen image file and
// requests a render. False, with everything as it was, when the dialog is
// cancelled, the extension is not an image format the program reads, or
// the file does not load (each reported).
bool openOverrideImageDialog(std::shared_ptr<TextureVK>& texture);
