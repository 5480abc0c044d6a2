// The token stream over a whole generated file: every token read and
// released, as the record readers do, without building records. The
// tokens' values are carved from chunks, as in a load.
#include "harness.h"
#include "platform/paths.h"
#include "runtime/cell.h"
#include "runtime/context.h"
#include "runtime/namespace.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"
#include "runtime/value_ops.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace dadoz::bench {

namespace {

// Creates the symbol table, namespace and stream anew for each pass, so no pass profits from names
// stored by the one before. Their setup and release are part of the measured time. Gives 0 when
// the stream cannot be opened.
std::size_t read_all_tokens(Context *context, const PathParts &parts) {
  SymbolTable *quoted = symtab_create(context, kQuotedSymbolBuckets);
  Namespace *names = namespace_create(context, nullptr, kNamespaceBuckets);
  TokenStream *stream = token_stream_open(context, quoted, names, parts);
  std::size_t tokens = 0;
  CellArena cells;
  if (stream != nullptr) {
    // Ends with this block, before the arena itself is released.
    const CellArenaScope scope(&cells);
    for (;;) {
      Value token = token_next(context, stream);
      // Either an end token or no token at all ends the pass; neither is counted.
      if (token_is_end(context, token) || token_is_none(context, token)) break;
      ++tokens;
      token_release(context, token);
    }
    token_stream_close(context, stream);
  }
  namespace_release(context, names, string_release_value, value_release);
  symtab_release(context, quoted, nullptr);
  // Comes last, after the tables that may still hold values carved from the arena's chunks.
  cell_arena_release(&cells);
  return tokens;
}

// The context is shared by all passes and made outside the timed loop.
void tokens(benchmark::State &state, std::string kind, std::size_t n) {
  Context *context = context_create();
  const PathParts parts = path_split(data_path(kind, n).c_str());
  std::size_t count = 0;
  for (auto _ : state) count = read_all_tokens(context, parts);
  context_release(context);
  // Each pass reads the whole text, so 10 passes over 2000 bytes count as 20000. The item figure
  // likewise multiplies the token count of the last pass, as every pass reads the same file.
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * generated(kind, n).text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

}  // namespace

void register_syntax_benchmarks() {
  for (const char *kind : {"map", "product", "registry"}) {
    for (std::size_t n : kSizes) {
      benchmark::RegisterBenchmark(result_name("tokens", kind, n).c_str(), tokens,
                                   std::string(kind), n)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
}

}  // namespace dadoz::bench
