#pragma once

// Why a failure happened, as the interface words it.

#include <exception>
#include <string>

// The program's own failures (IsProgramFailure: the decoding program
// missing, or not startable for want of the system's room, memory run
// out) in the interface's texts,
// after the file they met when the failure names one ("<file>: <text>");
// any other failure's reason as FailureReason gives it.
std::string FailureText(const std::exception_ptr& Failure);
