#pragma once
// The load job: scans an input file frame by frame and stores the frame table and the summary.

// The worker routine; its parameter is the load job's JobBlock. It always returns 1.
unsigned LoadJob(void* jobBlock);
