// The lookup's files and its candidate screen, shared by the RIN path and
// the name search.
#pragma once

#include <memory>

#include "paf/individual_file.h"
#include "state/step.h"

namespace quillet::select {

// INDIV2.DAT and NAME2.DAT as the lookup reads them. The files themselves
// are held in the session (Session::files.indiv and .names), so that the
// engine, finish_run and reset_all close whatever the lookup left open;
// these record files only borrow them.
struct LookupFiles {
  paf::IndividualFile indiv;
  paf::NameFile names;
};

// Opens both files into the session's slots. REQUIRES: both slots empty.
LookupFiles open_lookup_files(state::Session& s);

// Draws the candidate screen of `candidate`, whose RIN is current_rin, and
// asks whether it is the one wanted. True for Y or y, false for N or n;
// every other key is ignored.
bool offer_candidate(state::Session& s, LookupFiles& files, const paf::IndividualRecord& candidate);

}  // namespace quillet::select
