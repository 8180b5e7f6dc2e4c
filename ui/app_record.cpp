/*
 * Defines the one record that other sources reach through the header's extern declaration.
 */
#include "ui/app_record.h"

AppRecord appRecord;
