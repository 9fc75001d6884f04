#pragma once
// A session of the test host written as a script: one step per line, a line
// starting with '#' is a comment, a text in double quotes keeps its blanks.
//
//   host-name After Effects        host-version 24.0x1
//   appl-id FXTC                   api-version 13.28
//   plugin-path <text>             plugin-path-fails     (else: the loaded file)
//   suite missing <name>           suite present <name>
//   fail-add-param <n>             fail-register-ui
//   register   about   global-setup   params-setup   layout
//   arbitrary-round-trip           command <number>
//   layer <index or Label_With_Underscores> <argb|ae16|ae32> <width> <height> [row padding]
//   layer <index or label> none
//   popup <Label_With_Underscores> <value from 1>
//   layer-size <width> <height>    (the effect's layer in the in data)
//   downsample <num> <den>         (of the renders after it; the layer given is the downsampled one)
//   refuse-output on|off           (the host refuses the output checkout)
//   instance <n>                   (another effect instance, with its own controls; 0 at the start)
//   render <argb|ae16|ae32> <width> <height> <png>
//   render-threads <png prefix> <format>...   (one worker thread each, at the layer size)
//   save-project <file>            restore-project <file>
//   open-interface                 (a click on "Info"; the window is closed once it shows)
//   exit idle|in-render|render-apart|stalled-render
//                                  (exit() with the engine idle; on the render's thread inside a render,
//                                  holding the render lock; during a render on another thread; during
//                                  one that never ends)

#include "TestHost.h"

#include <istream>
#include <ostream>
#include <string>

namespace testhost {

// Runs every step, logging each to out; false with the reason of the first
// step that could not run.
bool runHostScript(TestHost& host, std::istream& script, std::ostream& out, std::string& failure);

// Whether the engine's set-up reported a failure among the messages.
bool setupFailed(const TestHost& host);

} // namespace testhost
