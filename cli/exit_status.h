#pragma once
// trimmox-cli's exit statuses and how a job's result becomes one.

#include <string>

#include "ui/diagnosis.h"

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
// Plus the number of the signal that stopped the run, as a shell reports it.
constexpr int kExitSignalled = 128;

// The exit status of a job's result: a stop by an interrupt is the interrupt's.
int StatusOf(const std::string& result);
// Prints the failure's line on stderr, "trimmox-cli: PATH: RESULT (REASON)" without the parts
// that are empty; its status.
int Fail(const std::string& result, const Diagnosis& diagnosis);
// Why a job ended "Canceled": the command line stops one only when it is asked to.
std::string StopReason();
