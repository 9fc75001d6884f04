#include "app/PanelDispatcher.h"

void drawPanels()
{
}
