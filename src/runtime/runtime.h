// The whole value runtime in one include.
#pragma once

#include "runtime/alloc.h"
#include "runtime/bilist.h"
#include "runtime/cell.h"
#include "runtime/context.h"
#include "runtime/list.h"
#include "runtime/multiqueue.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"
