/* Added to GNU ld's own script (-T with INSERT): the GUI exes leave out the
   unwind tables (.eh_frame) that the start-up objects and libraries bring.
   Nothing in them unwinds, and on mingw-w64's start files nothing refers to
   the tables; gcc's crtbegin.o does, and ld would quietly turn that
   reference into address 0. Inserted before the first output section, the
   rule is the first that the tables match. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .text;
