// The screen's geometry: a 510 x 413 picture at (100, 37) of the 640 x 480
// client area. Apart from the application object, so that code which needs
// only the sizes (effects, tests) does not see the object.
#pragma once

constexpr int PICTURE_WIDTH = 510;
constexpr int PICTURE_HEIGHT = 413;
constexpr int PICTURE_LEFT = 100;
constexpr int PICTURE_TOP = 37;
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
