// The inline-display extension of LV2, by which a host shows a small picture of a plug-in in its
// mixer strip: the few declarations it takes, as the extension's header gives them. The host asks
// for the interface through extension_data and calls render on a thread of its own, never the
// audio thread; the plug-in may ask for a new picture from any thread through queue_draw.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>

#define LV2_INLINEDISPLAY_URI "http://harrisonconsoles.com/lv2/inlinedisplay"
#define LV2_INLINEDISPLAY__interface LV2_INLINEDISPLAY_URI "#interface"
#define LV2_INLINEDISPLAY__queue_draw LV2_INLINEDISPLAY_URI "#queue_draw"

extern "C" {

typedef void* LV2_Inline_Display_Handle;

// Pixels as 32-bit native-endian words, alpha, red, green, blue from the top byte down, with
// colour premultiplied by alpha; `stride` bytes from one row to the next.
typedef struct {
    unsigned char* data;
    int            width;
    int            height;
    int            stride;
} LV2_Inline_Display_Image_Surface;

typedef struct {
    // A picture `w` pixels wide and at most `max_h` high; it stays the plug-in's, valid until the
    // next call or the instance's end.
    LV2_Inline_Display_Image_Surface* (*render)(LV2_Handle instance, uint32_t w, uint32_t max_h);
} LV2_Inline_Display_Interface;

typedef struct {
    LV2_Inline_Display_Handle handle;
    void (*queue_draw)(LV2_Inline_Display_Handle handle);
} LV2_Inline_Display;

}  // extern "C"
