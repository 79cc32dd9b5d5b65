#pragma once
// The routine that puts one more planet on top of the course: it takes the planet at once, waits
// for the end of the frame (the planet has its size by then), and places it above the top one.
#include "platform/Routine.h"

class GameManager;

platform::Routine CourseGenerator(GameManager& owner);

// The new planet's x: the top planet's x plus the drawn offset, held within 300 of the middle.
float CourseSideways(float belowX, float offset);
