/* Identifiers of the program's resources, shared by ZazoveVur.rc and the
   Windows code that uses them. */
#pragma once

#define IDD_SPRITE_DIST 64  /* the separation-distance dialog */
#define IDC_SPRITE_DIST 65  /* its distance field */
#define IDC_SPRITE_OK 66    /* its OK button */
