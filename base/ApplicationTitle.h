// The application's title: the main window's caption, and the caption of the standard exception
// display wherever a handler's error is shown.
#pragma once

constexpr const char *kApplicationTitle = "Rotavolt recorder";
