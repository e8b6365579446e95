/*
 * Assembles the opening of a kestrow listing from literal text, with Header placing the block from
 * NameDefinitions between the device line and the start of the code segment. The device name is
 * the one part that varies. Tabs, blank lines and the blank before the first line feed all belong
 * to the text.
 */
#include "listing_header.h"

namespace test_support {

std::string NameDefinitions() {
    return "\t\t.equ\tSREG\t=$3F\n\t\t.equ\tSPH\t=$3E\n\t\t.equ\tSPL\t=$3D\n\n"
           "\t\t.equ\tEEARH\t=$1F\n\t\t.equ\tEEARL\t=$1E\n\t\t.equ\tEEDR\t=$1D\n"
           "\t\t.equ\tEECR\t=$1C\n\n"
           "\t\t.equ\tPORTA\t=$1B\n\t\t.equ\tDDRA\t=$1A\n\t\t.equ\tPINA\t=$19\n"
           "\t\t.equ\tPORTB\t=$18\n\t\t.equ\tDDRB\t=$17\n\t\t.equ\tPINB\t=$16\n"
           "\t\t.equ\tPORTC\t=$15\n\t\t.equ\tDDRC\t=$14\n\t\t.equ\tPINC\t=$13\n"
           "\t\t.equ\tPORTD\t=$12\n\t\t.equ\tDDRD\t=$11\n\t\t.equ\tPIND\t=$10\n\n"
           "\t\t.def\tXL\t=r26\n\t\t.def\tXH\t=r27\n\t\t.def\tYL\t=r28\n"
           "\t\t.def\tYH\t=r29\n\t\t.def\tZL\t=r30\n\t\t.def\tZH\t=r31\n";
}

std::string Header(bool mega) {
    return std::string("; Kestrow v2.04Beta \n;\n\n;***** Specify Device\n") + "\t\t.device " +
           (mega ? "ATmega161" : "AT90S8515") + "\n\n;***** I/O Register Definitions\n" +
           NameDefinitions() + "\n;***** Let's do it\n" + rule + "\t\t.cseg\n\t\t.org 0\n" + rule;
}

}  // namespace test_support
