// The sanitizer defaults of a program that opens windows.
#define VANT_WINDOWED 1
#include "SanitizerDefaults.cpp"
