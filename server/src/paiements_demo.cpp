#include "demo_seed.h"

// Placeholder until payments and their allocation exist: the demo then has no payment.
void seedDemoPayments(Services &, const DemoEtablissement &) { }
