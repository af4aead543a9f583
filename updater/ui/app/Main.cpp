/*
 * Defines the program's entry point, which creates and runs OrvUpdaterApplication.
 */
#include "ui/OrvUpdaterApplication.h"

START_JUCE_APPLICATION (OrvUpdaterApplication)
