/*
 * Entry point: the framework's macro creates and runs MixdeckApp.
 */
#include "ui/main/MixdeckApp.h"

START_JUCE_APPLICATION (MixdeckApp)
