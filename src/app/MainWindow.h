#pragma once
// The one full-screen window of the main interface: the stage overview, the
// selected stage's settings, the preview of "Output Selection", the
// favourite parameters and the progress bar, side by side or, in "Vertical
// Mode", stacked.

#include "parameters/ParameterVariant.h"

void drawMainWindow();

// The row layout: overview strip at the left, then a 40/60 table of the
// settings and of preview, favourites and progress bar.
void drawDynamicLayout();
// The thumbnails of the eight stages stacked at the left edge, labelled
// while there is room.
void drawOverviewRow();
// The thumbnails side by side below the preview.
void drawOverviewColumn();
// heightReduction less high and extraWidth wider than the available region.
void drawSettingsPanel(float heightReduction, float extraWidth);
void drawPreviewPanel();
void drawFavoriteParameters(bool leaveRoomForProgressBar);
void drawFavoriteVisitor(ParameterVariant entry);

// The thumbnail width of the row overview for an available height, and
// whether the labels fit under the thumbnails at that width.
struct OverviewRowLayout {
    float thumbnailWidth = 0.0f;
    bool labels = false;
};
OverviewRowLayout overviewRowLayout(float availableHeight);

// The preview child's height and the width it registers for an available
// region.
struct PreviewLayout {
    float width = 0.0f;
    float height = 0.0f;
};
PreviewLayout previewLayout(float availableWidth, float availableHeight);
