UPDATE t SET note = 'no WHERE' -- WHERE
