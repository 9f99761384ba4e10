// The two lists of individuals: the group and the individuals for which mean kinship is computed.
#pragma once

#include "pedigree/runstate.hpp"

// Reads GROUPFILE into INCL_AV and NG: logs the record count, reports each ID not in the
// pedigree on the console.
void READ_GROUP_LIST(RUNSTATE_T& RS);
// Reads INDIVFILE into COMP_AV and NC in the same way.
void READ_INDIVIDUAL_LIST(RUNSTATE_T& RS);
// Refuses a group of fewer than two members and more quantile classes than twice the group,
// with a message on standard error and in the log.
void CHECK_GROUP_LIST(RUNSTATE_T& RS);
