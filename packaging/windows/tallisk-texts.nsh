; The installer's own texts in English and Arabic (the pages' standard texts come with NSIS).
; $0 in INSTALLED_FOR_EVERY_USER is the folder of the administrator's installation; in the
; Arabic text it is isolated (U+2066 ... U+2069) so that the path keeps its order.

LangString STILL_RUNNING_INSTALL ${LANG_ENGLISH} "Tallisk is still running and did not quit. \
Quit it from its tray icon, then run this installer again."
LangString STILL_RUNNING_INSTALL ${LANG_ARABIC} "لا يزال Tallisk يعمل ولم يُنهِ عمله. أنهِه من \
أيقونته في منطقة الإشعارات، ثم شغّل برنامج التثبيت هذا مرة أخرى."

LangString STILL_RUNNING_UNINSTALL ${LANG_ENGLISH} "Tallisk is still running and did not quit. \
Quit it from its tray icon, then uninstall again."
LangString STILL_RUNNING_UNINSTALL ${LANG_ARABIC} "لا يزال Tallisk يعمل ولم يُنهِ عمله. أنهِه من \
أيقونته في منطقة الإشعارات، ثم أعد إلغاء التثبيت."

LangString INSTALLED_FOR_EVERY_USER ${LANG_ENGLISH} "Tallisk is already installed for every \
user of this computer (in $0), by your administrator. This installer, which installs Tallisk \
for you alone, is not needed: Tallisk starts when you sign in, or from the Start menu."
LangString INSTALLED_FOR_EVERY_USER ${LANG_ARABIC} "ثبّت مسؤول النظام Tallisk لجميع مستخدمي \
هذا الحاسوب (في ⁦$0⁩). لا حاجة إلى برنامج التثبيت هذا، الذي يثبّت Tallisk لك وحدك: يبدأ \
Tallisk عند تسجيل دخولك، أو من قائمة ابدأ."

LangString START_AT_SIGN_IN ${LANG_ENGLISH} "Start Tallisk when I sign in"
LangString START_AT_SIGN_IN ${LANG_ARABIC} "بدء Tallisk عند تسجيل دخولي"
