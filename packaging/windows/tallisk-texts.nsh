; The installer's own texts in English and Arabic (the pages' standard texts come with NSIS).
; $0 in INSTALLED_FOR_EVERY_USER is the folder of the administrator's installation, $R0 and
; $R1 in INSTALLED_FOR_ANOTHER_ACCOUNT the account setup ran as and the signed-in one; in the
; Arabic texts they are isolated (U+2066 ... U+2069) so that each keeps its order.

LangString STILL_RUNNING_INSTALL ${LANG_ENGLISH} "Tallisk is still running and did not quit \
within ${QUIT_SECONDS} seconds. Quit it from its tray icon, or end tallisk.exe in Task Manager \
(Details tab), then run this installer again."
LangString STILL_RUNNING_INSTALL ${LANG_ARABIC} "لا يزال Tallisk يعمل ولم يُنهِ عمله خلال \
${QUIT_SECONDS} ثوانٍ. أنهِه من أيقونته في منطقة الإشعارات، أو أنهِ tallisk.exe في إدارة \
المهام (علامة التبويب التفاصيل)، ثم شغّل برنامج التثبيت هذا مرة أخرى."

LangString STILL_RUNNING_UNINSTALL ${LANG_ENGLISH} "Tallisk is still running and did not quit \
within ${QUIT_SECONDS} seconds. Quit it from its tray icon, or end tallisk.exe in Task Manager \
(Details tab), then uninstall again."
LangString STILL_RUNNING_UNINSTALL ${LANG_ARABIC} "لا يزال Tallisk يعمل ولم يُنهِ عمله خلال \
${QUIT_SECONDS} ثوانٍ. أنهِه من أيقونته في منطقة الإشعارات، أو أنهِ tallisk.exe في إدارة \
المهام (علامة التبويب التفاصيل)، ثم أعد إلغاء التثبيت."

LangString INSTALLED_FOR_ANOTHER_ACCOUNT ${LANG_ENGLISH} "Tallisk was installed for the \
account $R0, not for $R1, who is signed in, so it was not started: it serves only the pages \
of the account it runs as. It starts when $R0 signs in. To use Tallisk as $R1, run this \
installer again from that account, without $\"Run as different user$\"."
LangString INSTALLED_FOR_ANOTHER_ACCOUNT ${LANG_ARABIC} "ثُبّت Tallisk للحساب ⁦$R0⁩، لا \
للحساب ⁦$R1⁩ المسجّل دخوله الآن، فلم يُشغَّل: فهو لا يخدم إلا صفحات الحساب الذي يعمل به. \
سيبدأ عندما يسجّل ⁦$R0⁩ دخوله. لاستخدام Tallisk بالحساب ⁦$R1⁩، شغّل برنامج التثبيت هذا مرة \
أخرى من ذلك الحساب، دون $\"التشغيل كمستخدم مختلف$\"."

LangString INSTALLED_FOR_EVERY_USER ${LANG_ENGLISH} "Tallisk is already installed for every \
user of this computer (in $0), by your administrator. This installer, which installs Tallisk \
for you alone, is not needed: Tallisk starts when you sign in, or from the Start menu."
LangString INSTALLED_FOR_EVERY_USER ${LANG_ARABIC} "ثبّت مسؤول النظام Tallisk لجميع مستخدمي \
هذا الحاسوب (في ⁦$0⁩). لا حاجة إلى برنامج التثبيت هذا، الذي يثبّت Tallisk لك وحدك: يبدأ \
Tallisk عند تسجيل دخولك، أو من قائمة ابدأ."

LangString START_AT_SIGN_IN ${LANG_ENGLISH} "Start Tallisk when I sign in"
LangString START_AT_SIGN_IN ${LANG_ARABIC} "بدء Tallisk عند تسجيل دخولي"
