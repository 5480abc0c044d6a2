/*
 * Writes an installation map as aligned text. map_write_header emits the headings, and group_write
 * then emits one line per component of a group: it prints the first column itself and leaves the
 * rest to write_component. The functions share nothing but the caller's widths array, so the same
 * widths must go to the header and to every group for the columns to line up. A nonzero result of
 * a write call is returned at once, which can leave a partly written line in the output.
 */
#include "maps/map_writer.h"

#include "syntax/writer.h"

namespace dadoz {

std::int32_t map_write_header(OutputFile *output, const std::uint16_t widths[kMapColumns]) {
  for (int i = 0; i < kMapColumns; ++i) {
    if (i > 0) {
      // The space goes in front of each column but the first, so none follows the padding of the
      // last one.
      if (std::int32_t rc = write_space(output)) return rc;
    }
    if (std::int32_t rc = write_text_padded(output, kMapHeadings[i], widths[i])) return rc;
  }
  if (std::int32_t rc = write_newline(output)) return rc;
  return write_newline(output);
}

namespace {

std::int32_t write_component(Context *context, OutputFile *output, const Component *c,
                             const std::uint16_t widths[kMapColumns]) {
  // Must not be null: the columns from 8 on are read through it.
  const SystemComponent *s = c->system;
  for (int i = 1; i < kMapColumns; ++i) {
    if (std::int32_t rc = write_space(output)) return rc;
    const std::uint16_t w = widths[i];
    std::int32_t rc = 0;
    switch (i) {
      case 1:
        rc = write_string(context, output, c->subgroup, w, true);
        break;
      case 2:
        rc = write_string(context, output, c->source, w, true);
        break;
      case 3:
        rc = write_string(context, output, c->destination, w, true);
        break;
      case 4:
        rc = write_number(context, output, c->size, w);
        break;
      case 5:
        rc = write_boolean(context, output, c->instantiate, w);
        break;
      case 6:
        rc = write_boolean(context, output, c->append, w);
        break;
      case 7:
        rc = write_boolean(context, output, c->compress, w);
        break;
      case 8:
        rc = write_number(context, output, s->start_disk, w);
        break;
      case 9:
        rc = write_number(context, output, s->total_disks, w);
        break;
      case 10:
        rc = write_number(context, output, s->icon, w);
        break;
      case 11:
        rc = write_string(context, output, s->program_group, w, true);
        break;
      case 12:
        rc = write_string(context, output, s->item, w, true);
        break;
      // With fourteen columns only i == 13 comes here. A column added to kMapColumns would print
      // the command again until it gets a case of its own.
      default:
        rc = write_string(context, output, s->command, w, true);
        break;
    }
    if (rc != 0) return rc;
  }
  return write_newline(output);
}

}  // namespace

std::int32_t group_write(Context *context, OutputFile *output, const Group *group,
                         const std::uint16_t widths[kMapColumns]) {
  bool first = true;
  for (const BiNode *node = group->components->first; node != nullptr; node = node->next) {
    // Later lines get blanks of the name's width, so that write_component starts at the same
    // position on every line.
    std::int32_t rc = first ? write_atom(context, output, group->name, widths[0])
                            : write_blanks(output, widths[0]);
    if (rc != 0) return rc;
    first = false;
    if ((rc = write_component(context, output, static_cast<const Component *>(node->value),
                              widths)) != 0) {
      return rc;
    }
  }
  return write_newline(output);
}

}  // namespace dadoz
