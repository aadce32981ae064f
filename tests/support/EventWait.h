#pragma once

// How long a test waits for something that happens on its own (a server
// started as a process printing its port, a folder listing read in the
// background, a scroll): a bound for a machine under heavy load, not a
// measure; each wait ends as soon as the thing happened.
constexpr int kEventWaitMs = 60000;
