// The overlay file: a section-and-key file naming overlays, each with a
// description and the products it covers.
//
//   [Overlays]
//   Names=Base,Extra
//
//   [Base]
//   Description=Base overlay
//   Products=P1,P2
//
//   [Extra]
//   Description=Extra overlay
//   Products=P3                    <- no line end after the last value
//
// Names and Products are comma lists; an overlay listed twice is read twice.
#pragma once

#include "lists/lists_memory.h"
#include "lists/overlay.h"
#include "lists/section_source.h"

namespace dadoz::lists {

// Reads the overlays named by "Overlays"/"Names". False when a list holds
// more than 65535 items. Throws std::bad_alloc when memory runs out.
bool overlay_file_read(const SectionSource &source, OverlayList *overlays);

// The whole text of the file ("\n" for a line end).
void overlay_file_write(const OverlayList &overlays, Text *out);

// True when every text the writer would write reads back as written (see
// section_value_writable), and every list item (overlay names, products) is
// non-empty and without a comma. May throw std::bad_alloc.
bool overlay_file_writable(const OverlayList &overlays);

}  // namespace dadoz::lists
