// The processor time the whole process has used, for the checks that a waiting
// program uses no CPU to speak of.
#pragma once

// User and system time of every thread of the process, in seconds.
double segundos_cpu_proceso();
