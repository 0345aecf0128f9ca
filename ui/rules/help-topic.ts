/** The help dialogs that the rule tabs open: template variables, regular expressions, custom script. */
export type HelpTopic = 'template' | 'regex' | 'script'
