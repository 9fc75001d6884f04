#pragma once
// The licence step of set-up: the agreement in license/EULA.txt, shown until
// it is accepted once; the acceptance is kept as a marker file in config/.

#include <filesystem>

// The marker's content; only its presence counts.
constexpr const char* eulaMarkerText = "The Glimmerdrome End User License Agreement has been accepted.\n";

std::filesystem::path eulaFile();
std::filesystem::path eulaMarkerFile();

// True when the agreement was accepted, now or at an earlier start; false
// when its text cannot be read or the window was closed on it.
bool runEulaStep();
// The frame of the licence screen, installed as AppState::frameCallback.
void eulaFrame();
